// The README's option table of the game against the usage text of --help: the same options, each
// once, so that neither lists an option the other lacks.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kovo_game/shell/args.hpp"

#include <gtest/gtest.h>

namespace readme_options_test {
namespace {

// The option names ("--iso") in a piece of text, in order.
std::vector<std::string> option_names(const std::string& text) {
  static const std::regex option("--[a-z0-9][a-z0-9-]*");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    out.push_back(it->str());
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The usage's options: the names of its entries ("  --iso  the console game's ...", "  --v3, --v1  ..."),
// without the help beside them.
std::vector<std::string> usage_options(const std::string& usage) {
  std::vector<std::string> out;
  for (const std::string& line : lines_of(usage)) {
    if (!line.starts_with("  --")) continue;
    const std::string name = line.substr(2, line.find("  ", 2) - 2);
    for (const std::string& o : option_names(name)) out.push_back(o);
  }
  return out;
}

// The options of the README's table under "## The game": the first cell of each row that begins
// with an option ("| `--iso <path>` | ...").
std::vector<std::string> readme_options(const std::string& readme) {
  std::vector<std::string> out;
  bool in_game = false;
  for (const std::string& line : lines_of(readme)) {
    if (line.starts_with("## ")) in_game = line == "## The game";
    if (!in_game || !line.starts_with("| `--")) continue;
    const std::string cell = line.substr(1, line.find('|', 1) - 1);
    for (const std::string& o : option_names(cell)) out.push_back(o);
  }
  return out;
}

std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

TEST(ReadmeOptions, TheGamesTableListsEveryOptionOfItsHelpOnce) {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "KOVO_SOURCE_DIR names the source tree (set by CTest)";
  std::ifstream in(std::filesystem::path(root) / "README.md");
  ASSERT_TRUE(in) << root;
  const std::string readme{std::istreambuf_iterator<char>(in), {}};

  const std::string& usage = kovo_game::usage();
  const std::vector<std::string> help = usage_options(usage);
  const std::vector<std::string> table = readme_options(readme);
  ASSERT_GE(help.size(), 40u) << usage;
  const std::set<std::string> help_set(help.begin(), help.end());
  const std::set<std::string> table_set(table.begin(), table.end());
  EXPECT_EQ(help_set.size(), help.size()) << "an option the usage lists twice";
  EXPECT_EQ(table_set.size(), table.size()) << "an option the README's table lists twice";

  std::set<std::string> missing, extra;
  for (const std::string& o : help_set) {
    if (!table_set.contains(o)) missing.insert(o);
  }
  for (const std::string& o : table_set) {
    if (!help_set.contains(o)) extra.insert(o);
  }
  EXPECT_TRUE(missing.empty()) << "in --help, not in the README's table under \"## The game\": "
                               << joined(missing);
  EXPECT_TRUE(extra.empty()) << "in the README's table, not in --help: " << joined(extra);

  // The usage's first lines show some options again; each is one of its entries.
  const std::string synopsis = usage.substr(0, usage.find("\n\n"));
  for (const std::string& o : option_names(synopsis)) EXPECT_TRUE(help_set.contains(o)) << o;
}

}  // namespace
}  // namespace readme_options_test

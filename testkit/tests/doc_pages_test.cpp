// The documentation's pages hold together: every relative link of README.md and docs/ points at a
// file of the tree (and at a heading of the page it names), the README links every page of docs/
// and stays a short front door, and the table of environment variables holds every KOVO_ variable
// the code names; and the page reader those checks and the options tests rest on finds what a
// page writes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testkit/host/doc_page.hpp"

#include <gtest/gtest.h>

namespace doc_pages_test {
namespace {

namespace fs = std::filesystem;
namespace doc = kovo_testkit::doc_page;

// README.md and the pages of docs/, as paths in the tree, in order.
std::vector<fs::path> pages() {
  std::vector<fs::path> out{"README.md"};
  for (const auto& entry : fs::directory_iterator(doc::source_dir() / "docs")) {
    if (entry.path().extension() == ".md") out.push_back(fs::path("docs") / entry.path().filename());
  }
  std::sort(out.begin() + 1, out.end());
  return out;
}

TEST(DocPages, EveryRelativeLinkOfThePagesPointsAtAFileAndHeadingOfTheTree) {
  const std::vector<fs::path> all = pages();
  ASSERT_GE(all.size(), 10u);
  std::size_t checked = 0;
  for (const fs::path& page : all) {
    const std::string text = doc::read(page.string());
    for (const doc::Link& link : doc::links(text)) {
      EXPECT_EQ(doc::broken(page, text, link), "");
      ++checked;
    }
  }
  EXPECT_GE(checked, 50u);
}

TEST(DocPages, TheReadmeLinksEveryPageOfDocsAndStaysShort) {
  const std::string readme = doc::read("README.md");
  std::set<fs::path> linked;
  for (const doc::Link& link : doc::links(readme)) {
    linked.insert(fs::path(link.target.substr(0, link.target.find('#'))).lexically_normal());
  }
  for (const fs::path& page : pages()) {
    if (page == "README.md") continue;
    EXPECT_TRUE(linked.contains(page)) << page << " is not linked from README.md";
  }
  EXPECT_LT(std::count(readme.begin(), readme.end(), '\n'), 150);
}

// The KOVO_ variables the C++ sources of the tree name as a whole string literal ("KOVO_ISO"), the
// form every reader of one takes; the build folders are not sources.
std::set<std::string> variables_in_the_code() {
  static const std::regex literal("\"(KOVO_[A-Z0-9_]+)\"");
  std::set<std::string> out;
  const fs::path root = doc::source_dir();
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (it->is_directory() && (name.starts_with(".") || name == "build" || name == "node_modules")) {
      it.disable_recursion_pending();
      continue;
    }
    if (path.extension() != ".cpp" && path.extension() != ".hpp") continue;
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (auto m = std::sregex_iterator(text.begin(), text.end(), literal); m != std::sregex_iterator(); ++m)
      out.insert((*m)[1].str());
  }
  return out;
}

TEST(DocPages, TheTableOfEnvironmentVariablesHoldsEveryVariableTheCodeNames) {
  static const std::regex variable("`(KOVO_[A-Z0-9_]+)`");
  std::set<std::string> listed;
  for (const std::string& cell :
       doc::first_cells(doc::read("docs/settings-and-files.md"), "## Environment variables")) {
    for (auto m = std::sregex_iterator(cell.begin(), cell.end(), variable); m != std::sregex_iterator(); ++m)
      EXPECT_TRUE(listed.insert((*m)[1].str()).second) << (*m)[1].str() << " is listed twice";
  }
  const std::set<std::string> named = variables_in_the_code();
  ASSERT_GE(named.size(), 20u);
  for (const std::string& v : named) EXPECT_TRUE(listed.contains(v)) << v << " is not in the table";
  for (const std::string& v : listed)
    EXPECT_TRUE(named.contains(v)) << v << " is listed, but no code reads it";
}

TEST(DocPage, ReadsTablesLinksAndAnchorsAsThePagesWriteThem) {
  const std::string page =
      "# The game: `kovo-game`\n"
      "See [the save](files.md#the-save) and ![x](pictures/a.png).\n"
      "Not a link: `[a](b.md)`, nor `one that goes\n"
      "on [e](f.md)` to the next line.\n"
      "```sh\n"
      "# not a heading [c](d.md)\n"
      "```\n"
      "## Options\n"
      "| option | effect |\n"
      "| --- | --- |\n"
      "| `--iso <path>` | the disc (not `--save`) |\n"
      "| `--v3 <image>`, `--v1 <image>` | discs |\n"
      "### Details\n"
      "| `--port <n>` | a deeper table counts |\n"
      "## Options\n"
      "| `--later` | the next section does not |\n"
      "<img src=\"pictures/b.png\" width=\"400\">\n";
  EXPECT_EQ(doc::table_options(page, "## Options"),
            (std::vector<std::string>{"--iso", "--v3", "--v1", "--port"}));
  EXPECT_THROW((void)doc::table_options(page, "## Missing"), std::runtime_error);

  std::vector<std::string> targets;
  for (const doc::Link& link : doc::links(page))
    targets.push_back(link.target + "@" + std::to_string(link.line));
  EXPECT_EQ(targets,
            (std::vector<std::string>{"files.md#the-save@2", "pictures/a.png@2", "pictures/b.png@17"}));
  EXPECT_EQ(doc::anchors(page),
            (std::set<std::string>{"the-game-kovo-game", "options", "details", "options-1"}));

  EXPECT_EQ(doc::disagreement(std::vector<std::string>{"--iso", "--iso", "--v3"},
                              std::vector<std::string>{"--iso", "--v3"}),
            "");
  EXPECT_EQ(doc::disagreement(std::vector<std::string>{"--iso", "--help"},
                              std::vector<std::string>{"--iso", "--iso", "--old"}),
            "in the usage, not on the page: --help\n"
            "on the page, not in the usage: --old\n"
            "listed twice on the page: --iso\n");
}

TEST(DocPage, FindsTheBrokenLinksOfAPage) {
  const std::string page = "# Here\n## The save\n";
  struct Case {
    std::string target;
    bool holds;
  };
  for (const Case& c : std::vector<Case>{
           {"#the-save", true},
           {"#the-saves", false},
           {"game.md", true},
           {"game.md#options", true},
           {"game.md#no-such-heading", false},
           {"missing.md", false},
           {"../README.md#not-yet", true},
           {"pictures/title.png", true},
           {"pictures/title.png#x", false},
           {"https://example.com/nowhere", true},
       }) {
    EXPECT_EQ(doc::broken("docs/here.md", page, {c.target, 1}).empty(), c.holds) << c.target;
  }
}

}  // namespace
}  // namespace doc_pages_test

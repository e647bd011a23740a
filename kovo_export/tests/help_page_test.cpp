// The options and commands of docs/exporter.md against the usage text of --help: the same
// options, each once, with the same defaults, the usage's entries in one column, and every
// command of the usage in the page's table of commands.
#include <sstream>
#include <string>
#include <vector>

#include "kovo_export/command/cli.hpp"
#include "testkit/host/doc_page.hpp"

#include <gtest/gtest.h>

namespace help_page_test {
namespace {

namespace doc = kovo_testkit::doc_page;

TEST(HelpPage, TheExportersPageListsEveryOptionAndCommandOfItsHelp) {
  const std::string usage(kovo_export::cli::usage());
  const std::string page = doc::read("docs/exporter.md");
  const std::vector<std::string> options = doc::option_names(usage);
  ASSERT_GE(options.size(), 10u) << usage;
  EXPECT_EQ(doc::disagreement(options, doc::table_options(page, "## Options")), "");
  EXPECT_EQ(doc::default_disagreement(doc::usage_entries(usage), doc::table_entries(page, "## Options")), "");
  EXPECT_EQ(doc::text_columns(usage).size(), 1u) << usage;

  // The usage's synopsis lines ("  kovo-export characters --out <dir> ..."): each command is a
  // row of the page's first table, "| `kovo-export characters ...` | ...".
  std::size_t commands = 0;
  std::istringstream in(usage);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("  kovo-export ")) continue;
    const std::string command = line.substr(2, line.find(' ', 14) - 2);
    EXPECT_NE(page.find("| `" + command + " "), std::string::npos) << command;
    ++commands;
  }
  EXPECT_EQ(commands, 3u) << usage;
}

}  // namespace
}  // namespace help_page_test

// The options table of docs/server.md against the usage text of --help: the same options, each
// once, with the same defaults, and the usage's entries in one column.
#include <string>
#include <vector>

#include "kovo_server/command/options.hpp"
#include "testkit/host/doc_page.hpp"

#include <gtest/gtest.h>

namespace help_page_test {
namespace {

namespace doc = kovo_testkit::doc_page;

TEST(HelpPage, TheServersPageListsEveryOptionOfItsHelpOnceWithItsDefault) {
  const std::string usage(kovo_server::options::usage());
  const std::vector<std::string> options = doc::option_names(usage);
  ASSERT_GE(options.size(), 7u) << usage;
  const std::string page = doc::read("docs/server.md");
  EXPECT_EQ(doc::disagreement(options, doc::table_options(page, "## Options")), "");
  EXPECT_EQ(doc::default_disagreement(doc::usage_entries(usage), doc::table_entries(page, "## Options")), "");
  EXPECT_EQ(doc::text_columns(usage).size(), 1u) << usage;
}

}  // namespace
}  // namespace help_page_test

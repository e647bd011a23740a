// The options table of docs/server.md against the usage text of --help: the same options, each
// once.
#include <string>
#include <vector>

#include "kovo_server/options.hpp"
#include "testkit/host/doc_page.hpp"

#include <gtest/gtest.h>

namespace help_page_test {
namespace {

namespace doc = kovo_testkit::doc_page;

TEST(HelpPage, TheServersPageListsEveryOptionOfItsHelpOnce) {
  const std::string usage(kovo_server::options::usage());
  const std::vector<std::string> options = doc::option_names(usage);
  ASSERT_GE(options.size(), 7u) << usage;
  EXPECT_EQ(doc::disagreement(options, doc::table_options(doc::read("docs/server.md"), "## Options")), "");
}

}  // namespace
}  // namespace help_page_test

// The options table of docs/launcher.md against the usage text of --help: the same options, each
// once.
#include <string>
#include <vector>

#include "kovo_launcher/screens/launcher.hpp"
#include "testkit/host/doc_page.hpp"

#include <gtest/gtest.h>

namespace help_page_test {
namespace {

namespace doc = kovo_testkit::doc_page;

TEST(HelpPage, TheLaunchersPageListsEveryOptionOfItsHelpOnce) {
  const std::string usage(kovo_launcher::usage());
  const std::vector<std::string> options = doc::option_names(usage);
  ASSERT_GE(options.size(), 2u) << usage;
  EXPECT_EQ(doc::disagreement(options, doc::table_options(doc::read("docs/launcher.md"), "## Options")), "");
}

}  // namespace
}  // namespace help_page_test

// kovo-selfplay's usage, which --help prints, against its options table in docs/developing.md: the
// same options, each once.
#include <string>
#include <vector>

#include "testkit/host/doc_page.hpp"

#include <gtest/gtest.h>

#include "tools/selfplay/selfplay.hpp"

namespace help_page_test {
namespace {

namespace doc = kovo_testkit::doc_page;

TEST(HelpPage, TheSelfPlaySectionListsEveryOptionOfItsHelpOnce) {
  const std::vector<std::string> options = doc::option_names(kovo_selfplay::kUsage);
  ASSERT_GE(options.size(), 6u);
  EXPECT_EQ(doc::disagreement(options, doc::table_options(doc::read("docs/developing.md"), "### Self-play")),
            "");
}

}  // namespace
}  // namespace help_page_test

// kovo-sample-disc's --help against its options table in docs/developing.md: the same options,
// each once.
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/host/doc_page.hpp"
#include "testkit/host/program.hpp"

#include <gtest/gtest.h>

namespace help_page_test {
namespace {

namespace doc = kovo_testkit::doc_page;
namespace fs = std::filesystem;

TEST(HelpPage, TheSampleDiscsSectionListsEveryOptionOfItsHelpOnce) {
  const fs::path writer = kovo_testkit::build_dir() / "testkit" / "kovo-sample-disc";
  const kovo_testkit::Ran help = kovo_testkit::run(writer, {"--help"});
  ASSERT_EQ(help.exit, 0) << help.err;
  const std::vector<std::string> options = doc::option_names(help.out);
  // A floor of three keeps the comparison below from passing on two empty lists, as it could if no
  // names were picked out of the help.
  ASSERT_GE(options.size(), 3u) << help.out;
  // The result is compared with an empty string instead of tested as a flag, so a failure prints
  // the text disagreement returned.
  EXPECT_EQ(
      doc::disagreement(options, doc::table_options(doc::read("docs/developing.md"), "### The sample disc")),
      "");
}

}  // namespace
}  // namespace help_page_test

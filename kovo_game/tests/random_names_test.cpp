// The random created-baller names from the front-end texts.
#include <string>
#include <vector>

#include "kovo_game/data/ballers.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/disc/locale_writer.hpp"

#include <gtest/gtest.h>

namespace kovo_game::ballers {
namespace random_names_test {
namespace {

using Lines = std::vector<std::string>;
using kovo_assets::locale::LocaleText;

// The filter drops a line only when it is empty or equals n/a to the letter, so last keeps two of
// its four lines, while "n/a " with its trailing space and "N/A" both survive as names.
TEST(RandomNames, KeepsTheThreeListsInFileOrderWithoutBlanksOrNa) {
  const std::vector<LocaleText> texts{
      {"random_last.txt", {"Cole", "", "n/a", "Reyes"}},
      {"random_first.txt", {"Old"}},
      {"Random_First_Female.txt", {"Ignored"}},  // names are compared exactly
      {"common.txt", {"Yes", "No"}},
      {"random_first_female.txt", {"Ada", "N/A"}},  // only exactly n/a is dropped
      {"random_first.txt", {"Ray", "n/a "}},        // a later file of the name replaces the list
  };
  const Names names = Names::from(texts);
  EXPECT_EQ(names.last, (Lines{"Cole", "Reyes"}));
  EXPECT_EQ(names.first, (Lines{"Ray", "n/a "}));
  EXPECT_EQ(names.first_female, (Lines{"Ada", "N/A"}));
}

TEST(RandomNames, LoadReadsTheFrontEndArchiveAndCopesWithoutIt) {
  kovo_testkit::IsoBuilder image;
  // The archive holds two of the three lists. The female list has no table here, so it must come
  // back empty without spoiling the other two.
  image.add_file("/LOCALE/XLOC_FE.EUS",
                 kovo_testkit::c0fb_container({{"random_first.txt", kovo_testkit::locl_table({"Kai", "Zed"})},
                                               {"random_last.txt", kovo_testkit::locl_table({"Moss"})}}));
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(image.build().bytes));
  ASSERT_TRUE(iso);
  const Names names = Names::load(*iso);
  EXPECT_EQ(names.first, (Lines{"Kai", "Zed"}));
  EXPECT_EQ(names.last, (Lines{"Moss"}));
  EXPECT_TRUE(names.first_female.empty());

  // The two passes are two ways of failing. With the empty vector the front-end archive is absent
  // from the image; with 1, 2, 3 it is present but far too short to be a container. Both must give
  // three empty lists.
  for (const std::vector<std::uint8_t>& archive :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 3}}) {
    kovo_testkit::IsoBuilder other;
    // Written on both passes, so the image and its LOCALE folder exist even when the front-end
    // archive does not.
    other.add_file("/LOCALE/XLOC_GM.EUS", archive);
    if (!archive.empty()) other.add_file("/LOCALE/XLOC_FE.EUS", archive);
    auto bad = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(other.build().bytes));
    ASSERT_TRUE(bad);
    const Names none = Names::load(*bad);
    EXPECT_TRUE(none.first.empty() && none.first_female.empty() && none.last.empty());
  }
}

}  // namespace
}  // namespace random_names_test
}  // namespace kovo_game::ballers

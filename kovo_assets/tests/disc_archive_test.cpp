// BIG tables and locale archives read from a disc image rather than from bytes in memory.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/disc/locale.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/disc/locale_writer.hpp"

#include <gtest/gtest.h>

namespace disc_archive_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::BigWriter;
using kovo_testkit::bytes_of;

// Each test gets a fresh disc image with one good BIG archive, several damaged ones and a locale
// archive. The archive bytes are kept as members so that a test can compare what comes from the
// disc with the same bytes parsed in memory.
class DiscArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    kovo_testkit::IsoBuilder b;
    b.add_file("/XF/XF000001", model_archive_);
    b.add_file("/XF/LONGHEAD", BigWriter().add("A", bytes_of("a")).header_length(0xFFFFFFFF).build());
    b.add_file("/XF/SHORTHEAD", BigWriter().add("A", bytes_of("a")).header_length(20).build());
    b.add_file("/XF/NOHEAD", BigWriter().add("A", bytes_of("a")).header_length(0).build());
    b.add_file("/XF/TINY", std::vector<std::uint8_t>{'B', 'I', 'G', 'F', 0, 0, 0, 0, 0, 0});
    auto cut = model_archive_;
    // Only the last byte of BODY.MDL is lost. The index stays whole, so the member has to be
    // checked against the file size.
    cut.pop_back();
    b.add_file("/XF/CUT", cut);
    b.add_file("/LOCALE/XLOC_FE.EUS", locale_archive_);
    auto iso = iso::Iso::open(iso::ImageReader::from_bytes(b.build().bytes));
    // A fatal failure in SetUp keeps the test body from running, so the tests can dereference iso_
    // without a check.
    ASSERT_TRUE(iso) << iso.error().to_string();
    iso_.emplace(std::move(*iso));
  }

  std::vector<std::uint8_t> model_archive_ =
      BigWriter("BIG4").add("HEAD.MDL", bytes_of("head model")).add("BODY.MDL", bytes_of("body")).build();
  std::vector<std::uint8_t> locale_archive_ =
      kovo_testkit::c0fb_container({{"common.txt", kovo_testkit::locl_table({"Yes", "No"})},
                                    {"main_help.txt", kovo_testkit::locl_table({})}});
  // Empty until SetUp has opened the image, since an Iso is obtained here from a call that can
  // fail.
  std::optional<iso::Iso> iso_;
};

TEST_F(DiscArchives, ReadIndexListsTheMembersReadableByRange) {
  // The path differs from the stored one in case and lacks the leading slash, and the lookup must
  // still find the file.
  const auto entries = big::read_index(*iso_, "xf/xf000001");
  ASSERT_TRUE(entries) << entries.error().to_string();
  EXPECT_EQ(*entries, big::Big::parse(model_archive_)->entries());
  // Offsets in the index count from the start of the archive file, so they can be passed to
  // read_range unchanged.
  const auto body = iso_->read_range("/XF/XF000001", entries->at(1).offset, entries->at(1).size);
  ASSERT_TRUE(body) << body.error().to_string();
  EXPECT_EQ(*body, bytes_of("body"));
}

TEST_F(DiscArchives, ReadIndexTakesTheHeaderLengthAtItsWord) {
  struct Case {
    const char* path;
    const char* error;  // nullptr: read
  };
  // The header length is the word at 0xc. A length of 20 keeps the first entry's offset at 0x10
  // but not its size at 0x14. A length of 0 leaves nothing, so even the first 4 bytes cannot be
  // read. TINY has only 10 bytes and ends before the length word.
  const Case cases[] = {
      {"/XF/LONGHEAD", nullptr},  // a length past the file reads the whole file
      {"/XF/SHORTHEAD", "read of 4 bytes at 0x14 past end (0x14)"},
      {"/XF/NOHEAD", "range 0x0+0x4 past end (0x0)"},
      {"/XF/TINY", "read of 4 bytes at 0xc past end (0xa)"},
      {"/XF/CUT", "BIG entry \"BODY.MDL\" lies outside the archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto entries = big::read_index(*iso_, c.path);
    if (c.error == nullptr) {
      ASSERT_TRUE(entries) << entries.error().to_string();
      EXPECT_EQ(entries->size(), 1u);
    } else {
      ASSERT_FALSE(entries);
      EXPECT_EQ(entries.error().kind(), error::Error::Kind::Format);
      EXPECT_EQ(entries.error().message(), c.error);
    }
  }
}

TEST_F(DiscArchives, MissingFilesAreNotFoundAsTheCallerWroteThem) {
  const auto index = big::read_index(*iso_, "xf/xf999999");
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error().kind(), error::Error::Kind::NotFound);
  // The message repeats the path as it was passed in, without adding a slash or changing the case.
  EXPECT_EQ(index.error().to_string(), "not found: xf/xf999999");

  const auto texts = locale::read(*iso_, "/locale/xloc_gm.eus");
  ASSERT_FALSE(texts);
  EXPECT_EQ(texts.error().kind(), error::Error::Kind::NotFound);
  EXPECT_EQ(texts.error().to_string(), "not found: /locale/xloc_gm.eus");
}

TEST_F(DiscArchives, LocaleReadParsesTheWholeFile) {
  const auto texts = locale::read(*iso_, "locale/xloc_fe.eus");
  ASSERT_TRUE(texts) << texts.error().to_string();
  // A member whose table is empty is still listed, with no texts.
  const std::vector<locale::LocaleText> expected = {{"common.txt", {"Yes", "No"}}, {"main_help.txt", {}}};
  EXPECT_EQ(*texts, expected);
}

}  // namespace
}  // namespace disc_archive_test

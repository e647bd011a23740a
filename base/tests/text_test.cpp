#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_view_literals;

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(kovo_base::ascii_upper('a'), 'A');
  EXPECT_EQ(kovo_base::ascii_upper('z'), 'Z');
  EXPECT_EQ(kovo_base::ascii_upper('{'), '{');
  EXPECT_EQ(kovo_base::ascii_lower('@'), '@');
  EXPECT_EQ(kovo_base::ascii_lower('Z'), 'z');
  // Bytes of UTF-8 sequences stay as they are: "é" is not "É".
  EXPECT_EQ(kovo_base::ascii_upper("/fe/xfonts_\xC3\xA9n.bin;1"sv), "/FE/XFONTS_\xC3\xA9N.BIN;1");
  EXPECT_EQ(kovo_base::ascii_lower("COURT.BIG \xC3\x89"sv), "court.big \xC3\x89");
  EXPECT_TRUE(kovo_base::equal_ignoring_ascii_case("Roster.ROS", "rOSTER.ros"));
  EXPECT_FALSE(kovo_base::equal_ignoring_ascii_case("roster.ros", "roster.ro"));
  EXPECT_FALSE(kovo_base::equal_ignoring_ascii_case("\xC3\xA9", "\xC3\x89"));
  EXPECT_FALSE(kovo_base::equal_ignoring_ascii_case("@", "`"));  // one apart from 'A' and 'a'
}

}  // namespace

/*
 * Checks how errors print, compare and travel: a table gives the shown and debug text of each
 * kind, and three small functions chain the try macros to show that the first failure reaches the
 * outermost caller with its message unchanged.
 */
#include "base/error.hpp"

#include <string>
#include <system_error>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace error_test {
namespace {

using kovo_base::Result;
using kovo_base::error::Error;

TEST(Error, EachKindShowsItsPrefix) {
  struct Case {
    Error error;
    const char* shown;
    const char* debug;
  };
  const Case cases[] = {
      {Error::io("image ends early"), "i/o error: image ends early", "Io(\"image ends early\")"},
      {Error::format("bad {} at {:#x}", "tag", 16), "unexpected data: bad tag at 0x10",
       "Format(\"bad tag at 0x10\")"},
      {Error::not_found("/XF/XF000002"), "not found: /XF/XF000002", "NotFound(\"/XF/XF000002\")"},
      {Error::text("bad flag {}", 2), "bad flag 2", "Text(\"bad flag 2\")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.shown);
    EXPECT_EQ(c.error.debug(), c.debug);
    EXPECT_EQ(fmt::format("{}", c.error), c.shown);
    EXPECT_TRUE(c.error == c.shown);  // an error equals the text it shows
  }
  // Comparison with text uses the shown form, so a prefix that this kind does not print makes them
  // unequal.
  EXPECT_FALSE(Error::text("x") == "unexpected data: x");
  EXPECT_FALSE(Error::text("x") == Error::format("x"));  // same message, other kind
}

TEST(Error, SystemErrorKeepsItsCause) {
  // The conversion from std::error_code is implicit, and the code stays readable through cause().
  const Error e = std::make_error_code(std::errc::no_such_file_or_directory);
  EXPECT_EQ(e.kind(), Error::Kind::Io);
  EXPECT_EQ(e.cause(), std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(e.to_string(), "i/o error: " + e.cause().message());
}

Result<int> half(int v) {
  if (v % 2 != 0) return kovo_base::fail(Error::text("{} is odd", v));
  return v / 2;
}

Result<void> check_even(int v) {
  KOVO_TRY(const int h, half(v));
  (void)h;
  return {};
}

// Halves twice with check_even between: 8 gives 4, which passes, then 2. For 6 the half is 3, and
// without the check the integer division would quietly return 1.
Result<int> quarter(int v) {
  KOVO_TRY(const int h, half(v));
  KOVO_TRY_VOID(check_even(h));
  return h / 2;
}

TEST(Error, TryPassesTheFirstFailureOn) {
  EXPECT_EQ(quarter(8), 2);
  EXPECT_EQ(quarter(3).error(), "3 is odd");
  EXPECT_EQ(quarter(6).error(), "3 is odd");  // from the KOVO_TRY_VOID step
}

}  // namespace
}  // namespace error_test

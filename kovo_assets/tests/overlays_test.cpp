/*
 * Builds an executable image with the testkit, reads the move names back through
 * `MoveNames::from_executable` and checks the result. One test covers a good read of all five
 * lists; the other spoils a single pointer in the image and expects the whole read to fail with an
 * exact message.
 */
#include "kovo_assets/motion/overlays.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/executable/scripts_writer.hpp"

#include <gtest/gtest.h>

namespace overlays_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::ScriptsExeBuilder;

TEST(MoveNames, ReadsTheFiveListsBackAsWritten) {
  ScriptsExeBuilder b;
  b.move_name(0, 0, "Windmill")
      .move_name(0, 74, "Through the Legs")
      .move_name(1, 59, "Tomahawk")
      .move_name(2, 27, "Finger Roll")
      .move_name(3, 3, "Alley-oop")
      .move_name(4, 0, "Brevanto \xC3\xA9");  // UTF-8 kept as it is
  auto names = overlays::MoveNames::from_executable(b.build());
  ASSERT_TRUE(names) << names.error().message();
  // List 4 gets a name at index 0 only and still has four entries, so a list's length does not
  // follow from the last name written.
  const std::size_t sizes[] = {75, 60, 28, 4, 4};
  for (std::size_t l = 0; l < 5; ++l) EXPECT_EQ(names->lists[l].size(), sizes[l]) << "list " << l;
  EXPECT_EQ(names->lists[0][0], "Windmill");
  EXPECT_EQ(names->lists[0][74], "Through the Legs");
  // An entry that was given no name reads back as an empty string and is not an error.
  EXPECT_EQ(names->lists[0][1], "");
  EXPECT_EQ(names->lists[1][59], "Tomahawk");
  EXPECT_EQ(names->lists[2][27], "Finger Roll");
  EXPECT_EQ(names->lists[3][3], "Alley-oop");
  EXPECT_EQ(names->lists[4][0], "Brevanto \xC3\xA9");
}

TEST(MoveNames, OneUnreadableEntryFailsTheWholeRead) {
  struct Case {
    const char* name;
    std::uint32_t entry;
    std::uint32_t pointer;
    const char* message;
  };
  const Case cases[] = {
      {"PointerOutsideEverySegment", 0x3FB790 + 4 * 2, 0x00900000,
       "move names: unmapped executable address 0x900000+1"},
      // A lone continuation byte written at 0x447F10, a free spot among the fallback scripts.
      {"InvalidUtf8", 0x3FB7A0 + 4 * 3, 0x447F10, "invalid executable string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kovo_testkit::ElfBuilder elf = ScriptsExeBuilder().elf();
    // The stray byte is written in both cases, but only the second case's pointer leads to it, so
    // each case still fails for its own reason.
    elf.put_u32(c.entry, c.pointer).put_u8(0x447F10, 0x80);
    auto names = overlays::MoveNames::from_executable(elf.build());
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error().message(), c.message);
  }
}

}  // namespace
}  // namespace overlays_test
